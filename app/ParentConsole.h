#pragma once
// tavik.exe is a Windows GUI program: started from a console, it gets no standard output
// or error of its own, so --help, --version and the error messages would go nowhere.

namespace tavik {

// Sends standard output and error that are not already redirected (to a file or pipe) to
// the console of the program that started this one, where there is one. Elsewhere, and
// on other systems, it does nothing.
void UseParentConsole();

} // namespace tavik
