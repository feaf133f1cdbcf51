#include "BureauHandlers.h"

namespace bureau {

void AddDefaultRoutes(TRouter& router) {
    AddJ099(router);
    AddJ120(router);
}

} // namespace bureau
