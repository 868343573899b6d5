// A host made of in-memory backends, installed as the current host for one test.
#pragma once

#include <memory>
#include <string>

#include "host/console/screen_settings.h"
#include "host/console/virtual_display.h"
#include "host/host.h"
#include "host/machine/simulated_card.h"

namespace pw::testing {

class CapturedOutput final : public host::StandardOutput {
  public:
    std::string bytes;
    void write(std::string_view more) override { bytes += more; }
};

// Standard input and output redirected, no card, a virtual display of the default size with the
// cursor at the top left; the captured output holds what was written.
class TestHost {
  public:
    TestHost() {
        auto captured = std::make_unique<CapturedOutput>();
        output_ = captured.get();
        host_.standard_output = std::move(captured);
        host_.ports = std::make_unique<host::NoCard>();
        host_.display = std::make_unique<host::VirtualDisplay>(
            host::default_screen_width, host::default_screen_height, host::CellPosition{});
        host_.stdin_redirected = true;
        host_.stdout_redirected = true;
        host::set_current(&host_);
    }
    ~TestHost() { host::set_current(nullptr); }

    host::Host& host() { return host_; }
    const std::string& output() const { return output_->bytes; }

  private:
    host::Host host_;
    CapturedOutput* output_;
};

}  // namespace pw::testing
