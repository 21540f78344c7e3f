#pragma once
// qmxPieViewDelegate: told before and after the selection of a pie chart changes, with the
// slice's index in the data. Every operation is optional.

#include <cstddef>

class qmxPieView;

class qmxPieViewDelegate {
 public:
  virtual ~qmxPieViewDelegate() = default;

  virtual void qmxPieView_willSelectSlictAtIndex(qmxPieView& pieView, size_t index) {
    (void)pieView;
    (void)index;
  }
  virtual void qmxPieView_didSelectSliceAtIndex(qmxPieView& pieView, size_t index) {
    (void)pieView;
    (void)index;
  }
  virtual void qmxPieView_willDeselectSliceAtIndex(qmxPieView& pieView, size_t index) {
    (void)pieView;
    (void)index;
  }
  virtual void qmxPieView_didDeselectSliceAtIndex(qmxPieView& pieView, size_t index) {
    (void)pieView;
    (void)index;
  }
};
