// The shared library is made of the stage libraries alone (linked whole);
// this unit only gives the target a source of its own.
namespace pelorin {
[[maybe_unused]] static const int kSharedLibrary = 1;
}
