#pragma once
// Kernel objects that WaitForSingleObject can wait on (threads now; events or processes later).

#include "kobject.h"

namespace vxwin {

class Waitable : public KernelObject {
public:
    // WAIT_OBJECT_0 once signalled, WAIT_TIMEOUT when ms (or INFINITE) passed first.
    virtual DWORD wait(DWORD ms) = 0;
};

}  // namespace vxwin
