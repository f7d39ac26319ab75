/*
 * Tries uinput, then XTest, and returns the first injector that can be created, or null after one
 * diagnostic line.
 */
#include "link/platform/linux/PointerInjectorFactory.h"

#include "link/platform/linux/UinputPointerInjector.h"
#include "link/platform/linux/XTestPointerInjector.h"

#include <iostream>

namespace tavik {

std::unique_ptr<PointerInjector> CreatePointerInjector(const PointerInjectorOptions& options)
{
    // Kept apart because the message gives both reasons; a uinput failure that XTest makes up for
    // goes unreported.
    std::string uinputError, xtestError;
    if (auto uinput = UinputPointerInjector::Create(options.uinputPath, uinputError))
        return uinput;
    if (auto xtest = XTestPointerInjector::Create(options.display, xtestError))
        return xtest;
    std::ostream& out = options.diagnostics ? *options.diagnostics : std::cerr;
    out << "tavik: pen-to-cursor emulation is off: cannot use " << uinputError << ", and " << xtestError
        << " (see README, \"Using a real tablet\")" << std::endl;
    return nullptr;
}

} // namespace tavik
