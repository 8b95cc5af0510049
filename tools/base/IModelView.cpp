#include "IModelView.h"

// Out of line so the interface's type information lives once, in this library.
IModelView::~IModelView() = default;
