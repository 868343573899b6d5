// The PC's I/O ports as the card sees them: byte reads and writes. What answers is chosen by
// PW_CARD: the simulated card, no card, or the computer's real ports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace host {

using Port = std::uint16_t;

inline constexpr Port card_trigger_port = 0x200;  // also 202h, the card's other address
inline constexpr Port card_trigger_port_alt = 0x202;
inline constexpr Port card_status_port = 0x201;
inline constexpr std::uint8_t floating_bus = 0xFF;  // what a port nobody answers reads

class PortBus {
  public:
    virtual ~PortBus() = default;
    virtual std::uint8_t in(Port port) = 0;
    virtual void out(Port port, std::uint8_t value) = 0;
};

// No card: every read gives FFh, writes go nowhere.
class NoCard final : public PortBus {
  public:
    std::uint8_t in(Port) override { return floating_bus; }
    void out(Port, std::uint8_t) override {}
};

// The simulated card. Every write to its trigger port takes the next count N from its list
// (starting over after the last); port 201h then reads FFh on the first N - 1 reads and FEh
// from the N-th on. Before the first trigger it reads FEh.
class SimulatedCard final : public PortBus {
  public:
    static constexpr int default_count = 48;
    explicit SimulatedCard(Port trigger_port = card_trigger_port,
                           std::vector<int> counts = {default_count});

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

    // The last byte written to the trigger port: the card's setting.
    std::uint8_t setting() const { return setting_; }
    int triggers() const { return triggers_; }

  private:
    Port trigger_port_;
    std::vector<int> counts_;
    std::size_t next_count_ = 0;
    int falls_at_ = 0;  // 0 before the first trigger
    int reads_since_trigger_ = 0;
    int triggers_ = 0;
    std::uint8_t setting_ = 0;
};

// The computer's real ports through /dev/port.
class HostPorts final : public PortBus {
  public:
    explicit HostPorts(int fd) : fd_(fd) {}
    ~HostPorts() override;
    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

  private:
    int fd_;
};

// Passes every access on and appends it to a log as "OUT 0200 01" or "IN 0201 FE".
class LoggedPorts final : public PortBus {
  public:
    LoggedPorts(std::unique_ptr<PortBus> inner, std::FILE* log);
    ~LoggedPorts() override;
    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;
    void flush();

  private:
    std::unique_ptr<PortBus> inner_;
    std::FILE* log_;
};

// The bus that PW_CARD describes. Throws SettingError.
std::unique_ptr<PortBus> make_port_bus_from_settings();
// The bus with its accesses logged when PW_PORT_LOG asks for it; creates the log file, so it
// comes after every other setting was accepted. Throws SettingError.
std::unique_ptr<PortBus> log_ports_from_settings(std::unique_ptr<PortBus> bus);

// Parses a PW_CARD value other than "host"; throws SettingError.
std::unique_ptr<PortBus> parse_card_setting(const std::string& value);

}  // namespace host
