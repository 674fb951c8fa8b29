// Built only by the layering test: a core target must not see Qt's headers.
#include <QtCore/QString>

int main() { return QString().size(); }
