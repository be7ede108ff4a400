// The accessor's contract, on the accessor linked into the settings library.
#include "settings/testsupport/accessor_cases.h"

using ombrtest::AccessorCases;
INSTANTIATE_TEST_SUITE_P(Linked, AccessorCases,
                         ::testing::Values(ombrtest::AccessorEntry{dma_GetValue, dma_SetValue}));
