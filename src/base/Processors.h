// How many processors this process may run on: the CPUs of its affinity mask, which taskset,
// cgroups and container limits narrow, rather than every processor of the machine.
#pragma once

namespace quarnel {

class Processors {
public:
    virtual ~Processors() = default;

    // The CPUs the calling thread may run on (at least 1); the machine's count where the mask
    // cannot be read.
    static int usable();
};

} // namespace quarnel
