// Redirected standard output as text of the host: PW_OUTPUT=utf-8 turns the code page 437
// bytes that the programs print into UTF-8, and their CR LF line ends into LF, for a reader
// such as the system journal that takes UTF-8 lines. Unset (or cp437), the bytes go out as
// DOS wrote them.
#pragma once

#include <memory>
#include <string_view>

#include "host/host.h"
#include "host/settings.h"

namespace host {

// Passes everything on to `inner` as UTF-8 text: codes 128 to 255 become their glyphs,
// CR LF becomes LF; other bytes, controls included, go out as they are. A CR at a flush
// that no LF followed goes out as a CR.
class Utf8TextOutput final : public StandardOutput {
  public:
    explicit Utf8TextOutput(std::unique_ptr<StandardOutput> inner) : inner_(std::move(inner)) {}
    void write(std::string_view bytes) override;
    void flush() override;

  private:
    void put_pending_return();

    std::unique_ptr<StandardOutput> inner_;
    bool return_pending_ = false;
};

// The standard output that PW_OUTPUT asks for when standard output is redirected; `output`
// itself otherwise. Throws SettingError.
std::unique_ptr<StandardOutput> text_output_from_settings(std::unique_ptr<StandardOutput> output,
                                                          bool redirected,
                                                          const Settings& settings);

}  // namespace host
