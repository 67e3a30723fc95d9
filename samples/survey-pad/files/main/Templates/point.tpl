# Point record template
ID;Code;East;North;Height;Date
