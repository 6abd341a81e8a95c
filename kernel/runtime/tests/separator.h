#pragma once
// The user's decimal separator set for one scope, as the Control Panel stores it.

#include <cstring>

#include "vxwin/registry.h"

namespace vxt {

class Separator {
public:
    explicit Separator(const char* sep)
    {
        RegCreateKeyA(HKEY_CURRENT_USER, "Control Panel\\International", &key_);
        RegSetValueExA(key_, "sDecimal", 0, REG_SZ, reinterpret_cast<const BYTE*>(sep), DWORD(std::strlen(sep) + 1));
    }
    ~Separator()
    {
        RegDeleteValueA(key_, "sDecimal");
        RegCloseKey(key_);
    }
    Separator(const Separator&) = delete;
    Separator& operator=(const Separator&) = delete;

private:
    HKEY key_ = nullptr;
};

}  // namespace vxt
