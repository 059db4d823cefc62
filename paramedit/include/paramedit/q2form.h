// The window of the Vanta Q II editor as values: the names of its controls,
// their choices and their defaults.
#pragma once

#include "paramedit/controls.h"

#include <array>
#include <string>
#include <string_view>

namespace paramedit::q2 {

// Identity and link ("Identidade", "Interface de comunicação").
inline constexpr std::string_view kModel = "cmbModelo";
inline constexpr std::string_view kCollector = "spnedtNumcol";
inline constexpr std::string_view kPc = "spnedtNumpc";
inline constexpr std::string_view kSerialPort = "cmbPortaSerial";
inline constexpr std::string_view kBaud = "cmbBaudRate";
inline constexpr std::string_view kCollectorIp = "edtIpColetor";
inline constexpr std::string_view kPcIp = "edtIpComputador";
inline constexpr std::string_view kGateway = "edtIpGateway";
inline constexpr std::string_view kMask = "edtMascara";
inline constexpr std::string_view kCollectorPort = "spnedtPortaColetor";
inline constexpr std::string_view kPcPort = "spnedtPortaComputador";
inline constexpr std::string_view kSerialPanel = "pnlSerial";
inline constexpr std::string_view kEthernetPanel = "pnlEthernet";

// Channels 1 and 2: the name with the channel's digit appended
// ("rgTipoLeitor1").
inline constexpr std::string_view kReader = "rgTipoLeitor";
inline constexpr std::string_view kInterface = "rgInterface";
inline constexpr std::string_view kDigits = "cmbDigitos";
inline constexpr std::string_view kCheckCalc = "chkCalculoDV";
inline constexpr std::string_view kCheckDiscard = "chkDescarteDV";
inline constexpr std::string_view kBarcode = "rgPadraoBarras";
inline constexpr std::string_view kDirection = "rgSentido";
inline constexpr std::string_view kIdentification = "rgIdentificacao";
inline constexpr std::string_view kOutputs = "grpSaidas";
inline constexpr std::string_view kTime = "spnedtTempo";
inline constexpr std::string_view kSendChannel = "btnEnviarCanal";
std::string channelControl(std::string_view base, int channel);

// Channel 3.
inline constexpr std::string_view kReader3 = "rgTipoLeitor3";
inline constexpr std::string_view kVendor3 = "cmbLeitorBio3";
inline constexpr std::string_view kDigits3Bio = "cmbDigitos3Bio";   // "1 a 10"
inline constexpr std::string_view kDigits3 = "cmbDigitos3";         // "1 a 16"
inline constexpr std::string_view kDirection3 = "rgSentido3";
inline constexpr std::string_view kIdentification3 = "rgIdentificacao3";
inline constexpr std::string_view kMode3 = "rgModo3";
inline constexpr std::string_view kOutputs3 = "grpSaidas3";
inline constexpr std::string_view kTime3 = "spnedtTempo3";

// Keypad.
inline constexpr std::string_view kKeypadState = "rgEstadoTeclado";
inline constexpr std::string_view kKeypadDigits = "cmbDigitosTeclado";
inline constexpr std::string_view kKeypadDirection = "rgSentidoTeclado";
inline constexpr std::string_view kKeypadIdentification = "rgIdentificacaoTeclado";
inline constexpr std::string_view kKeypadOutputs = "grpSaidasTeclado";
inline constexpr std::string_view kKeypadTime = "spnedtTempoTeclado";

// "Alocação de memória".
inline constexpr std::string_view kRecordsPerCard = "spnedtRegistrosCartao";
inline constexpr std::string_view kPercentCards = "spnedtPercentCartoes";
inline constexpr std::string_view kCapacityRecords = "edtCapacidadeRegistros";
inline constexpr std::string_view kCapacityDays = "edtCapacidadeDias";
inline constexpr std::string_view kMemory = "cmbMemoria";
inline constexpr std::string_view kTotalCards = "edtTotalCartoes";
inline constexpr std::string_view kTotalSchedules = "edtTotalJornadas";
inline constexpr std::string_view kTotalBells = "edtTotalToques";
inline constexpr std::string_view kTotalMessages = "edtTotalMensagens";
inline constexpr std::string_view kOverwrite = "rgSobrescrever";
inline constexpr std::string_view kAutonomyGroup = "grpAutonomia";
inline constexpr std::string_view kAllocationGroup = "grpAlocacao";

// "Agenda de tarefas".
inline constexpr std::string_view kHoursGroup = "grpHorarioOperacao";
inline constexpr std::string_view kHoursEnabled = "chkHorarioOperacao";
inline constexpr std::string_view kHoursStart = "tmedtHoraInicial";
inline constexpr std::string_view kHoursEnd = "tmedtHoraFinal";
inline constexpr std::string_view kSummerEnabled = "chkHorarioVerao";
inline constexpr std::string_view kSummerStartDay = "spnedtDiaInicio";
inline constexpr std::string_view kSummerStartMonth = "spnedtMesInicio";
inline constexpr std::string_view kSummerEndDay = "spnedtDiaFim";
inline constexpr std::string_view kSummerEndMonth = "spnedtMesFim";
inline constexpr std::string_view kDownloadEnabled = "chkDescarga";
inline constexpr std::string_view kDownloadDays = "cmbDiasDescarga";
inline constexpr std::string_view kDownloadHour = "edtHoraDescarga";
inline constexpr std::string_view kDownloadMinute = "edtMinutoDescarga";

// "Demais parâmetros".
inline constexpr std::string_view kPresentation = "chkMsgApresentacao";
inline constexpr std::string_view kLine1 = "edtLinha1";
inline constexpr std::string_view kLine2 = "edtLinha2";
inline constexpr std::string_view kGreeting = "chkMsgCumprimento";
inline constexpr std::string_view kGeneralMessage = "spnedtMsgGeral";
inline constexpr std::string_view kCardLookup = "chkConsultaCartoes";
inline constexpr std::string_view kPassword = "edtSenha";
inline constexpr std::string_view kMasterCard = "edtCartaoMestre";
inline constexpr std::string_view kNoBreak = "chkNoBreak";
inline constexpr std::string_view kOperationMode = "rgModoOperacao";
inline constexpr std::string_view kOnlineReturn = "rgRetornoOnline";
inline constexpr std::string_view kBarrier = "rgBarreira";
inline constexpr std::string_view kServerWait = "spnedtTempoServidor";
inline constexpr std::string_view kInput1 = "rgEntrada1";
inline constexpr std::string_view kButtonTime1 = "spnedtBotoeira1";
inline constexpr std::string_view kInput2 = "rgEntrada2";
inline constexpr std::string_view kButtonTime2 = "spnedtBotoeira2";
inline constexpr std::string_view kTurnstile = "rgCatraca";
inline constexpr std::string_view kEncryption = "chkCriptografia";
inline constexpr std::string_view kEncryptionKey = "edtChave";
inline constexpr std::string_view kRelayTime = "spnedtTempoReles";

// "Funções" and "Eventos on-line".
inline constexpr std::string_view kFunctions = "grdFuncoes";
inline constexpr std::string_view kSendMessage = "chkEnviaMsg";   // 1 to 10 appended
inline constexpr std::array<std::string_view, 4> kEvents = {"rgEventoRTC", "rgEventoRede", "rgEventoPortas",
                                                            "rgEventoId"};

// The send buttons of the tabs and the menu of the link.
inline constexpr std::array<std::string_view, 9> kSendButtons = {
    "btnEnviarCanal1", "btnEnviarCanal2", "btnEnviarCanal3", "btnEnviarTeclado", "btnEnviarMemoria",
    "btnEnviarAgenda", "btnEnviarDemais", "btnEnviarFuncoes", "btnEnviarEventos"};
inline constexpr std::string_view kLinkMenu = "mnuComunicacao";

// Model choice: item 0 the serial model (code 20), item 1 Ethernet (21).
inline constexpr long kSerialModel = 0;
inline constexpr long kEthernetModel = 1;
inline constexpr std::array<long, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};
// Channel-3 reader choices and the code each stands for in the line ("Biometria"
// takes its code from the vendor: none, Halvard 3, Kelvane 5, Suprema 6).
inline constexpr long kReader3None = 0;
inline constexpr long kReader3Bio = 1;
inline constexpr std::array<long, 8> kReader3Codes = {0, -1, 7, 9, 10, 12, 14, 15};
inline constexpr std::array<long, 4> kVendorCodes = {0, 3, 5, 6};

// The window as it opens.
Controls defaults();

} // namespace paramedit::q2
