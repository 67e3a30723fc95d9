// The display scale of each welcome and slideshow picture: a picture may be stored several times
// in the payload, its entry name followed by "_" and the scale it was drawn for (the plain name
// is scale 100). The device's own scale wins, then the largest smaller one, then the smallest
// larger one below 1000.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/base/CString.h"

// The picture name and scale of an entry name: the number after the last "_" when a digit follows
// it, else the whole name at scale 100.
void splitPictureScale(const CString& entryName, CString& picture, int& scale);

// For each wanted picture with a usable variant among the entries whose names begin with
// "Welcome" or "Banners", the chosen scale.
std::map<CString, int> chooseBannerScales(const std::vector<CString>& entryNames, const std::set<CString>& wanted,
                                          int deviceScale);

// The entry holding the picture at the scale.
CString pictureEntryName(const CString& picture, int scale);
