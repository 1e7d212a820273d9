// The pose message receiver: takes one message of picture size and poses as JSON text,
//   {"size": {"width": int, "height": int}, "poss": [pose...]}
// and forwards it to the bound data callback. The message is forwarded as it stands (any number
// of poses, coordinates unchanged); this receiver draws nothing, so it sets no limits of its own.
//
// Errors: text that is not a message of that shape is logged and dropped inside the receive
// operation (nothing is called), so a bad message never reaches the frame loop. Callbacks that
// are not bound are skipped. Main thread only.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "src/pose/Poss.h"

namespace sprout {

class LumoEvent {
  public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    struct Data {
        Size size;
        std::vector<Poss> poss;
    };

    void BindCameraData(std::function<void(Data)> callback);
    void BindCameraChange(std::function<void()> callback);

    // Returns whether the text was a message (and was forwarded when a callback is bound).
    bool ReceiveCameraData(std::string_view text);
    void ReceiveCameraChangeEnd();

  private:
    std::function<void(Data)> _cameraDataCallBack;
    std::function<void()> _cameraChangeEnd;
};

}  // namespace sprout
