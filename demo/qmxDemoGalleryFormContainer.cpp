// Gallery entry of the form container: the demo bundle's order form below a title band,
// filled in as a customer would before submitting it.

#include <memory>

#include "Vantel/forms/qmxUIVCBaseView.h"
#include "demo/qmxDemoGallery.h"
#include "demo/qmxDemoGalleryFormPage.h"

namespace {

using platform::Rect;
using platform::View;

void buildOrderForm(View& root) {
  auto screen = qmxDemoGalleryFormPage::page(root, "买入委托");
  const Rect b = screen->bounds();
  auto form = qmxUIVCBaseView::initWithFrame(Rect(0, 44, b.width(), b.height() - 44));
  screen->addSubview(form);
  form->setTableConfig(std::string("qmxDemoOrderForm"));
  form->setEditorText("800001", std::nullopt, 1201, false);
  form->setEditorText("10.50", std::nullopt, 1202, false);
  form->setEditorText("1000", std::nullopt, 1203, false);
  form->setComBoxData(std::make_shared<qmxUIVCBaseView::Values>(qmxUIVCBaseView::Values{"SHA", "SZA"}),
                      std::make_shared<qmxUIVCBaseView::Values>(qmxUIVCBaseView::Values{"A123456789", "0123456789"}),
                      0, 1204);
  form->setComBoxText("20261215", 1205);
  form->setCheckBoxValue(true, 1206);
}

}  // namespace

void qmxDemoGallery::addFormContainerEntries(std::vector<Entry>& entries) {
  entries.push_back(Entry{"qmxUIVCBaseView", "order", [](View& root, Scene&) { buildOrderForm(root); }});
}
