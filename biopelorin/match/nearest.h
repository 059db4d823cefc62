// The few nearest of a row of squared distances, nearest first: the
// selection behind each pair's movement of the skin around it. Plain C++.
#pragma once

namespace pelorin {

// Places kept: nearestOf takes k of 1..kMostNearest.
constexpr int kMostNearest = 8;
// A distance this large or larger is never taken (the place of the one
// whose neighbours are sought).
constexpr double kFarthest = 1e300;

// The indices of the k smallest of dist2[0..m) into near[0..k), smallest
// first, the earlier index first among equal ones; distances of kFarthest
// or more are passed over (near keeps -1 where fewer than k remain).
// lanes: plain, on 256-bit lanes or on 512-bit lanes where the processor
// has them (the same indices either way; the widest the processor has of
// those asked for).
enum class NearestLanes { plain, wide, widest };
void nearestOf(const double *dist2, int m, int k, NearestLanes lanes, int *near);
// nearestOf of two rows of m at once (the same indices as one by one).
void nearestOfTwo(const double *first, const double *second, int m, int k, NearestLanes lanes, int *nearFirst,
                  int *nearSecond);

} // namespace pelorin
