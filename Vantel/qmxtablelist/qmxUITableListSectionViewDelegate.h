#pragma once
// qmxUITableListSectionViewDelegate: what a menu section header tells its delegate (not
// retained) on a tap: the section was opened or closed. Both operations are optional; the
// defaults do nothing.

#include <cstdint>

class qmxUITableListSectionView;

class qmxUITableListSectionViewDelegate {
 public:
  virtual ~qmxUITableListSectionViewDelegate() = default;

  virtual void sectionHeaderView_sectionOpened(qmxUITableListSectionView& sectionHeaderView, int64_t section) {
    (void)sectionHeaderView;
    (void)section;
  }
  virtual void sectionHeaderView_sectionClosed(qmxUITableListSectionView& sectionHeaderView, int64_t section) {
    (void)sectionHeaderView;
    (void)section;
  }
};
