// SPDX-License-Identifier: GPL-3.0-or-later
// Entry points for the audio libraries' functions (AudioImports.def), so the
// program starts without loading GStreamer, GObject and MeCab and their own
// dependencies (several milliseconds of every start, before main() runs, for
// libraries first needed once the windows show): each entry jumps
// through its slot; an empty slot goes to tabrino_audio_resolve (AudioImports.cpp),
// which opens the library, fills the slot and returns the function, and the
// call goes on as if made to the library directly.
//
// x86-64 System V. The entries are only jumped through, never called, so every
// argument the caller passed is still where the function expects it: the
// resolving path keeps the six argument registers, %rax (the count of vector
// registers a variadic call such as g_object_set passes) and %xmm0-7, and
// leaves the stack as it found it.

    .text

    .macro audio_import name, index
    .globl \name
    .type \name, @function
\name:
    movq tabrino_audio_slots+8*\index(%rip), %r11
    testq %r11, %r11
    jz 1f
    jmp *%r11
1:
    pushq $\index
    jmp tabrino_audio_trampoline
    .size \name, .-\name
    .endm

#define TABRINO_AUDIO_IMPORT(name, library) audio_import name, __COUNTER__;
#include "AudioImports.def"
#undef TABRINO_AUDIO_IMPORT

// Entered with the import's index on the stack, above the caller's return
// address; the stack is then 16-byte aligned.
    .type tabrino_audio_trampoline, @function
tabrino_audio_trampoline:
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax
    subq $136, %rsp
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    movq 192(%rsp), %rdi
    call tabrino_audio_resolve
    movq %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    addq $136, %rsp
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    addq $8, %rsp
    jmp *%r11
    .size tabrino_audio_trampoline, .-tabrino_audio_trampoline

    .section .note.GNU-stack,"",@progbits
