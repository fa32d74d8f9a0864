// The unpacker's stand-in in the Windows tests of the listing run, where the unpacker has to
// be a real program: it writes the text of ZELQ_STAND_IN_OUTPUT to its standard output and
// ends with the code in ZELQ_STAND_IN_EXIT (decimal, or hexadecimal after 0x; an exception's
// code such as 0xC0000005 ends it as that exception would), 0 when unset.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    if (const char *output = std::getenv("ZELQ_STAND_IN_OUTPUT"))
        std::fputs(output, stdout);
    std::fflush(stdout);
    const char *code = std::getenv("ZELQ_STAND_IN_EXIT");
    ::ExitProcess(code ? UINT(std::strtoul(code, nullptr, 0)) : 0);
}
