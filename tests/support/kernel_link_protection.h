// The kernel's own protections against planted links, fs.protected_symlinks and
// fs.protected_hardlinks, turned off while a test lives and then set back as they were: with
// them on, the kernel stops some plants itself (a hard link to a file the planter may not write,
// a link followed in a sticky directory), and the test would not show that the programs' own
// rules hold where the kernel's are off. Needs the superuser.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace pw::testing {

class KernelLinkProtectionOff {
  public:
    KernelLinkProtectionOff() {
        for (const char* setting :
             {"/proc/sys/fs/protected_symlinks", "/proc/sys/fs/protected_hardlinks"}) {
            std::string value;
            if (!(std::ifstream(setting) >> value)) continue;
            saved_.emplace_back(setting, value);
            std::ofstream(setting) << "0\n";
        }
    }
    ~KernelLinkProtectionOff() {
        for (const auto& [setting, value] : saved_) std::ofstream(setting) << value << "\n";
    }
    KernelLinkProtectionOff(const KernelLinkProtectionOff&) = delete;
    KernelLinkProtectionOff& operator=(const KernelLinkProtectionOff&) = delete;

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace pw::testing
