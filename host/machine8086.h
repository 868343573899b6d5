// The 8086 that runs the timing probe, and the DOS memory it runs in.
#pragma once

namespace host {

class Machine8086 {
public:
    virtual ~Machine8086() = default;
};

}  // namespace host
