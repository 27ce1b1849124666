// A point of a picture the suite draws (the texture layout, the track map), in
// the picture's units: x to the right, y down the page.
#pragma once

namespace zo {

struct PicturePoint {
    double x;
    double y;
};

}  // namespace zo
