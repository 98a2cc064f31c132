// Error text as the player sees it in the error box.
#pragma once

#include <string>

namespace potamop {

// The box adds "." when the message's last character sorts after ".".
inline std::string ErrorBoxText(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
    message += '.';
  }
  return message;
}

}  // namespace potamop
