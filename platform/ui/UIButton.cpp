#include "platform/ui/UIButton.h"

namespace hm {

void UIButton::Click() {
  // An action may add another (or reload the scene at the end of the frame); index, don't iterate.
  for (size_t i = 0; i < onClick.size(); ++i) onClick[i]();
}

}  // namespace hm
