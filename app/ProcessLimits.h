// The limits a program of Orvalis can know at its start that it needs, beside the
// address space (AddressSpaceLimit.h): descriptors for the toolkit's libraries and
// plugins, the factoring child's pipe and its process handle; stack for the main
// thread, on which the toolkit's font set-up recurses; and processes for its
// threads and the factoring child. A soft limit below the
// need is raised to it where the hard limit allows; one that cannot be is refused
// in one line naming it, with status 1, before the toolkit starts and would crash
// or abort on it with nothing said.
#pragma once

// First thing in main, program naming the line; returns only when the limits fit.
void FitProcessLimits(const char* program);
