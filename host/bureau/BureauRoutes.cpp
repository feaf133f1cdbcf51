#include "BureauHandlers.h"

namespace bureau {

void AddDefaultRoutes(TRouter& router) {
    AddJ099(router);
    AddJ100(router);
    AddJ101(router);
    AddJ120(router);
    Add6044(router);
}

} // namespace bureau
