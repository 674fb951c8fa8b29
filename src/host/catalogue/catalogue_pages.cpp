// The list of catalogue pages. Add a page by defining its function in a .cpp file of its own in
// this folder and listing it here.

#include "host/catalogue/catalogue.h"

namespace kelvra::catalogue {

Page navigationPage();

const std::vector<Page>& pages() {
    static const std::vector<Page> list = {
        navigationPage(),
    };
    return list;
}

}  // namespace kelvra::catalogue
