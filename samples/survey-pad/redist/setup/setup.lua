-- Installs the runtime's CAB through the device's CAB installer: 0 done, 2 failed.
function setup(folder)
  local code, ok = HalIn.executeProcess('\\Windows\\wceload.exe', '/noui "' .. folder .. '\\srtlib.cab"')
  if ok and code == 0 then
    return 0
  end
  return 2
end
