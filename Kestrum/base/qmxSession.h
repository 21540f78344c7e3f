#pragma once
// Session numbering. A session kind is one server-kind bit (1 quotes, 2 trading, 4 news,
// 8 load balancing, 16 margin trading, 32 account opening); its index is the bit
// position; its key is "qmxsession_<kind>". Configuration ("qmxappserver"):
// "qmxserver_maxnum" highest index (6), "qmxserver_3" load balancing in use (0),
// "qmxserver_httpReqLinkType" default index (2). The tables are read at every call.

#include <string>

int qmxSessionMaxIndex();
// Index of a kind: the integer part of its base-2 logarithm; -1 for a kind below 1.
int qmxIndexOfSession(int kind);
// Kind of an index; a negative index stands for the default; capped at qmxSessionMaxIndex.
int qmxSessionOfIndex(int index);
// "qmxsession_<kind>"; a kind below 1 stands for the default kind.
std::string qmxSessionKey(int kind);
