/*
 * Ends a state's hold on its index stream; fclose must not receive null.
 */
#include "quillet1/quillet1_state.h"

namespace quillet1 {

Quillet1State::~Quillet1State() {
    if (vizFilePointer != nullptr) std::fclose(vizFilePointer);
}

}  // namespace quillet1
