// TAVZIP_FORCE_INLINE: for the steps that a hot loop of the compressor is
// cut into so that a reader can take it in one step at a time.
//
// Such a step must cost nothing: the loop has to compile as if it were
// written in one piece, its state kept in registers across the steps. The
// compiler's own weighing may decline to inline a step that is large or
// used from a lambda, so it is told to, whatever that weighing says.
#pragma once

#if defined(_MSC_VER)
#define TAVZIP_FORCE_INLINE __forceinline
#else
#define TAVZIP_FORCE_INLINE inline __attribute__((always_inline))
#endif
