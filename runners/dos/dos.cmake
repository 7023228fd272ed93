# The DOS runner's own program: TRUEDOS.COM stays resident under every run
# of runners/dos/run and answers the calls that DOSBox answers otherwise
# than DOS.  Built as UNFLAG.COM is, beside it in dos/.
dos_program(dos_truedos ${CMAKE_BINARY_DIR}/dos/TRUEDOS.COM
  DIR ${CMAKE_BINARY_DIR}/runners/dos
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/truedos.S)
