# Line record template
ID;Code;FromPoint;ToPoint;Length
