// Gallery entries of the verification code, pie chart and first-launch guide.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addDrawnWidgetEntries(std::vector<Entry>& entries) { (void)entries; }
