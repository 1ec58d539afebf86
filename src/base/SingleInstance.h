// The accessor contract of the engine's managers: `instance` returns the one object, making it
// on first use; if that allocation fails nothing is recorded and nullptr is returned. Destroying
// the object clears the record, so a later `instance` makes a fresh one. Whoever destroys it
// (the engine, the facade's owner) owns it; the record never does.
#pragma once

#include <new>

namespace quarnel {

template <class T> class SingleInstance {
public:
    static T* instance() {
        if (record == nullptr) {
            record = new (std::nothrow) T();
        }
        return record;
    }
    // Whether the object currently exists, without making it.
    static bool exists() { return record != nullptr; }

protected:
    SingleInstance() = default;
    ~SingleInstance() { record = nullptr; }

private:
    static inline T* record = nullptr;
};

} // namespace quarnel
