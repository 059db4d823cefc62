// The window of the first-generation editor as values: fourteen models in
// four families, the names of the controls, their choices and defaults. The
// identity, link, memory, schedule and message controls carry the same names
// as in the Vanta Q II editor.
#pragma once

#include "paramedit/controls.h"
#include "paramedit/q2form.h"

#include <array>
#include <string>
#include <string_view>

namespace paramedit::q1 {

enum class Family { Barras, Prox, Bio, Lumo };

inline constexpr int kModelCount = 14;
inline constexpr long kDefaultModel = kModelCount - 1;
// The model texts in list order (UTF-8); the code in the line is the
// position plus 1.
const std::array<std::string_view, kModelCount> &modelTexts();
Family family(long model);
bool isEthernet(long model);
// 128 or 256 for the models whose memory is fixed, 0 when it is free.
long fixedMemoryKb(long model);

using q2::kModel, q2::kCollector, q2::kPc, q2::kSerialPort, q2::kBaud, q2::kCollectorIp, q2::kPcIp, q2::kGateway,
    q2::kMask, q2::kCollectorPort, q2::kPcPort, q2::kSerialPanel, q2::kEthernetPanel;
using q2::kRecordsPerCard, q2::kPercentCards, q2::kCapacityRecords, q2::kCapacityDays, q2::kMemory,
    q2::kTotalCards, q2::kTotalSchedules, q2::kTotalBells, q2::kTotalMessages, q2::kAutonomyGroup,
    q2::kAllocationGroup;
using q2::kHoursEnabled, q2::kHoursStart, q2::kHoursEnd, q2::kSummerEnabled, q2::kDownloadEnabled,
    q2::kDownloadDays;
using q2::kPresentation, q2::kLine1, q2::kLine2, q2::kGreeting, q2::kGeneralMessage, q2::kCardLookup,
    q2::kPassword, q2::kMasterCard, q2::kNoBreak, q2::kOperationMode, q2::kRelayTime;
using q2::kKeypadState, q2::kKeypadDigits, q2::kKeypadDirection, q2::kKeypadIdentification;

// The serial rates of this editor: "38400, 8, N, 1" .. "115200, 8, N, 1".
inline constexpr std::array<long, 3> kRates = {38400, 57600, 115200};

inline constexpr std::string_view kSummerStart = "dtedtDataInicial";   // "dd/mm"
inline constexpr std::string_view kSummerEnd = "dtedtDataFinal";
inline constexpr std::string_view kDownloadTime = "tmedtHoraDescarga"; // "hh:nn"
inline constexpr std::string_view kMemoryTab = "tbsMemoria";
inline constexpr std::string_view kDownloadGroup = "grpDescarga";

// The panels of the channel tab, one per family.
inline constexpr std::array<std::string_view, 4> kFamilyPanels = {"pgcBarras", "pgcProx", "pgcBio", "pgcLumo"};

// Channel controls: the base name, the family letter (B Barras, P Prox,
// I Bio, L Lumo) and the channel digit ("rgEstadoB1", "cmbDigitosL3Bio").
std::string control(std::string_view base, char family, int channel, std::string_view suffix = {});
inline constexpr std::string_view kState = "rgEstado";
inline constexpr std::string_view kReader = "rgTipoLeitor";
inline constexpr std::string_view kInterface = "rgInterface";
inline constexpr std::string_view kDigits = "cmbDigitos";
inline constexpr std::string_view kCheckCalc = "chkCalculoDV";
inline constexpr std::string_view kCheckDiscard = "chkDescarteDV";
inline constexpr std::string_view kBarcode = "rgPadraoBarras";
inline constexpr std::string_view kIdentification = "rgIdentificacao";
inline constexpr std::string_view kDirection = "rgSentido";
inline constexpr std::string_view kMode = "rgModo";
inline constexpr std::string_view kRate = "cmbTaxa";

// Barras channels 1 and 2 show their four direction buttons in the order
// "Entrada", "Saída", "Saída e Entrada", "Entrada e Saída"; the line codes
// them 0, 1, 3, 2.
inline constexpr std::array<long, 4> kBarrasDirectionCodes = {0, 1, 3, 2};
// Lumo channel 3: "Nenhum", "Bio Kelvane", "Bio Halvard", "Prox Wiegand".
inline constexpr std::array<long, 4> kLumoReader3Codes = {0, 5, 3, 7};
inline constexpr long kLumoProxWiegand = 3;
inline constexpr long kLumoHalvard = 2;
// Lumo channel 3 and keypad directions: "Entrada", "Saída", "Entrada e
// Saída", "Irrelevante"; the line codes channel 3's 0, 1, 2, 4.
inline constexpr std::array<long, 4> kLumoDirection3Codes = {0, 1, 2, 4};

inline constexpr std::string_view kDefaultMasterCard = "4071826350284716";

// The window as it opens.
Controls defaults();

} // namespace paramedit::q1
