// The per-coefficient kernels of coefficient_kernels.h on four lanes of doubles
// (AVX2 and FMA), x86-64 only; count is a positive multiple of 4.
#pragma once

#include <cstdint>
#include <optional>

#include "complex.h"

namespace spq::coefficients_avx2 {

std::optional<int> quantize(const Complex* coefficients, int count, double threshold, double step,
                            std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept;
bool dequantize(const std::int16_t* stored, int count, double factor, Complex* elements) noexcept;
std::optional<int> round(const Complex* elements, int count, int limit,
                         std::uint8_t* sampleBytes) noexcept;

}  // namespace spq::coefficients_avx2
