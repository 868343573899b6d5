// The names pwdeploy looks up and makes in the boot directory: a DOS name found without
// regard to case, as DOS and pwboot find it; the numbered backup of the boot file; and the
// temporary 8.3 names its new files are written under before they take their place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deploy {

inline constexpr std::string_view boot_file_name = "AUTOEXEC.BAT";
inline constexpr std::string_view result_file_name = "PWTEMP.BAT";
inline constexpr std::string_view programmer_file_name = "PWTUNE.EXE";
inline constexpr int last_backup_number = 999;

// The entry that names `dos_name` without regard to the case of a to z: one spelt exactly so
// wins, else the first in byte order.
std::optional<std::string> find_name(const std::vector<std::string>& names,
                                     std::string_view dos_name);

// The backup of the boot file `boot_name` (AUTOEXEC.BAT, or autoexec.bat as it may stand on a
// Linux directory): its base name, a dot and a three-digit number one above the highest that
// an entry already has (AUTOEXEC.001 first, then .002), so that no earlier backup is ever
// replaced and the newest has the highest number. Nothing when .999 is taken.
std::optional<std::string> backup_name(const std::vector<std::string>& names,
                                       std::string_view boot_name);

// The 8.3 name that a new file is written under in the boot directory of an image before it
// takes its place: PWD and five of the random hexadecimal digits, extension TMP, with the letters
// of the base and of the extension in small letters where those of `final_name` are (mtools keeps
// that case when it renames).
std::string temporary_name(std::string_view final_name, std::string_view random_digits);

// Five random hexadecimal digits for temporary_name.
std::string random_digits();

// Whether the name is one that temporary_name makes: what an interrupted install can leave.
bool is_temporary_name(std::string_view name);

}  // namespace deploy
