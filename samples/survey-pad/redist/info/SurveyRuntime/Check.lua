-- The runtime is there when its library is: 1 installed, 0 to be installed.
function check()
  local library = io.open('\\Windows\\SurveyRuntime\\srtlib.dll', 'rb')
  if library then
    library:close()
    return 1, 'Survey runtime is installed'
  end
  return 0, 'Survey runtime is missing'
end
