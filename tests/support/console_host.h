// A host whose console is an in-memory display and keyboard, installed as the current host for
// one test, with the console started on it.
#pragma once

#include <memory>
#include <string>

#include "host/console/virtual_display.h"
#include "host/console/virtual_keyboard.h"
#include "host/host.h"
#include "runtime/console.h"
#include "tests/support/test_host.h"

namespace pw::testing {

struct ConsoleHostOptions {
    int width = 80;
    int height = 25;
    host::CellPosition cursor{1, 1};  // where the system left the cursor
    bool stdin_redirected = false;
    bool stdout_redirected = false;
};

class ConsoleHost {
  public:
    explicit ConsoleHost(ConsoleHostOptions options = {}) {
        auto display =
            std::make_unique<host::VirtualDisplay>(options.width, options.height, options.cursor);
        auto keyboard = std::make_unique<host::VirtualKeyboard>();
        auto output = std::make_unique<CapturedOutput>();
        display_ = display.get();
        keyboard_ = keyboard.get();
        output_ = output.get();
        host_.display = std::move(display);
        host_.keyboard = std::move(keyboard);
        host_.standard_output = std::move(output);
        host_.stdin_redirected = options.stdin_redirected;
        host_.stdout_redirected = options.stdout_redirected;
        host::set_current(&host_);
    }
    ~ConsoleHost() { host::set_current(nullptr); }

    host::Host& host() { return host_; }
    host::VirtualDisplay& display() { return *display_; }
    host::VirtualKeyboard& keyboard() { return *keyboard_; }
    const std::string& output() const { return output_->bytes; }

    // The codes of `length` cells from (row, column) on, cells never written as blanks.
    std::string text_at(int row, int column, int length) const {
        std::string text;
        for (int c = column; c < column + length; ++c) {
            auto code = display_->cell({row, c}).code;
            text.push_back(code == 0 ? ' ' : static_cast<char>(code));
        }
        return text;
    }
    // A whole row, trailing blanks removed.
    std::string row(int r) const {
        std::string text = text_at(r, 1, display_->width());
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    host::CellPosition cursor() const { return display_->cursor(); }

  private:
    host::Host host_;
    host::VirtualDisplay* display_;
    host::VirtualKeyboard* keyboard_;
    CapturedOutput* output_;
};

}  // namespace pw::testing
