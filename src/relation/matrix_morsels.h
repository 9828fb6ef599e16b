// Cutting the plain data lines of a large block on the workers of a pool.
//
// The same cut as addPlainLines (matrix_builder.h): the lines are cut in
// morsels split at line ends, each into a piece of its own, and the pieces
// are joined in order, each piece's rows taking their marks as the rows
// before it leave them. The matrix is the same as addPlainLines makes.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "relation/matrix_builder.h"
#include "relation/parallel/pool.h"

namespace natjoin {

// Bytes of lines a morsel cuts: enough that a morsel is far dearer than
// handing it out.
constexpr std::size_t kCutMorselBytes = std::size_t{1} << 16;

// addPlainLines on the workers of `pool`, for text of two morsels or more
// and a pool of more than one worker; addPlainLines itself otherwise. When
// the lines are cut on the workers, each task of `beside` runs meanwhile
// on one of them; those tasks must not touch `text` or the matrix.
PlainLines addPlainLinesOn(Pool& pool, MatrixBuilder& b, std::string_view text,
                           std::size_t mostLines,
                           const std::vector<std::function<void()>>& beside = {});

}  // namespace natjoin
