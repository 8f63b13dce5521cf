#ifndef VIXO_TEST_SUPPORT_DEVICE_ADDRESS_H
#define VIXO_TEST_SUPPORT_DEVICE_ADDRESS_H

#include <cstdint>

namespace vixo_test {

// A fake device address: never dereferenced, only passed on and compared.
inline void* Addr(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

}  // namespace vixo_test

#endif
