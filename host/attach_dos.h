// Attaching DOS's own answers to the host: the version that DOS reports (PW_DOS_VERSION).
#pragma once

namespace host {

struct Host;
class Settings;

// Sets the DOS version that PW_DOS_VERSION asks for (M.NN; 5.00 unless set). Throws
// SettingError.
void attach_dos_version(Host& host, const Settings& settings);

}  // namespace host
