#include "host/text_output.h"

#include <string>

#include "host/character_types.h"
#include "host/cp437.h"
#include "host/settings.h"
#include "host/utf8.h"

namespace host {

namespace {
constexpr const char* output_setting = "PW_OUTPUT";
}  // namespace

void Utf8TextOutput::put_pending_return() {
    if (!return_pending_) return;
    return_pending_ = false;
    inner_->write(std::string_view(&carriage_return, 1));
}

void Utf8TextOutput::write(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        if (byte == line_feed) {
            return_pending_ = false;  // CR LF: the LF alone
        } else if (return_pending_) {
            return_pending_ = false;
            text += carriage_return;
        }
        auto code = static_cast<unsigned char>(byte);
        if (byte == carriage_return) {
            return_pending_ = true;  // held until the next byte tells whether an LF follows
        } else if (!is_ascii(code)) {
            append_utf8(text, cp437_glyph(code));
        } else {
            text += byte;
        }
    }
    if (!text.empty()) inner_->write(text);
}

void Utf8TextOutput::flush() {
    // The CR must reach the inner output before that is flushed. An LF written afterwards no
    // longer absorbs it.
    put_pending_return();
    inner_->flush();
}

std::unique_ptr<StandardOutput> text_output_from_settings(std::unique_ptr<StandardOutput> output,
                                                          bool redirected,
                                                          const Settings& settings) {
    auto value = settings.value(output_setting);
    if (!value || equal_ignoring_ascii_case(*value, "cp437")) return output;
    // Checked before redirected is considered, so an unusable value is refused on a terminal too.
    if (!equal_ignoring_ascii_case(*value, "utf-8"))
        throw unusable_setting(output_setting, *value, "cp437 or utf-8");
    if (!redirected) return output;
    return std::make_unique<Utf8TextOutput>(std::move(output));
}

}  // namespace host
