// Gallery entries of the toolbar items, trade button rows and the trade tool bar.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addCommandRowEntries(std::vector<Entry>& entries) { (void)entries; }
