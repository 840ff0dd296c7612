#include <pal/seh.h>

#include <windows.h>

extern "C" {

/// `__try { body(context); return true; } __except (PalFilterException(...)) { return false; }`
bool PalGuardedCall(void (*body)(const void*), const void* context);

__attribute__((used)) LONG PalFilterException(const EXCEPTION_POINTERS* exception, void* /*frame*/) {
    // GCC raises its C++ exceptions, and unwinds for them, with codes that end in the letters "GCC".
    constexpr DWORD kGccSignature = 0x00474343;
    constexpr DWORD kSignatureMask = 0x00FFFFFF;
    const bool isCppException = (exception->ExceptionRecord->ExceptionCode & kSignatureMask) == kGccSignature;
    return isCppException ? EXCEPTION_CONTINUE_SEARCH : EXCEPTION_EXECUTE_HANDLER;
}
}

// GCC has no __try, so the frame is written by hand: one entry of the scope table that the C run time's handler reads,
// as {begin, end, filter, landing address}. The nop keeps the call's return address inside the guarded range.
asm(R"(
    .text
    .globl PalGuardedCall
    .def PalGuardedCall; .scl 2; .type 32; .endef
    .seh_proc PalGuardedCall
PalGuardedCall:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
.Lguard_begin:
    call *%rax
    nop
.Lguard_end:
    movl $1, %eax
    addq $40, %rsp
    ret
.Lguard_fault:
    xorl %eax, %eax
    addq $40, %rsp
    ret
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lguard_begin, .Lguard_end, PalFilterException, .Lguard_fault
    .text
    .seh_endproc
)");

namespace Vornhelm::Brivant::PAL::SEH {

bool callWithSEH(const std::function<void()>& body) {
    return PalGuardedCall([](const void* context) { (*static_cast<const std::function<void()>*>(context))(); }, &body);
}

}  // namespace Vornhelm::Brivant::PAL::SEH
