// Qt's own texts (file dialogs, the overwrite question, standard buttons,
// system errors worded by Qt) in Brazilian Portuguese, for the programs that
// talk Portuguese to their users.
#pragma once

class QCoreApplication;

namespace suite {

// Installs Qt's Brazilian Portuguese translations into the application and
// makes Brazilian Portuguese the default locale (month and day names of the
// calendars and date pickers). Looked for in a "translations" folder beside
// the program first, then where Qt keeps its own. Call once, after the
// application object is created and before the first window. Returns
// whether Qt's base translations were found (without them the texts stay
// English and nothing else changes).
bool installTranslations(QCoreApplication &app);

} // namespace suite
