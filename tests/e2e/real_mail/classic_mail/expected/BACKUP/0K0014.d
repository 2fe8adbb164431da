From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Date: Fri, 25 Dec 2026 09:28:20 +0000
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm14] mutt test
Message-ID: <ay43NDkQm0pAwOjH@vm>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="Ch94ZVU+H5SN39+C"
Content-Disposition: inline


--Ch94ZVU+H5SN39+C
Content-Type: text/plain; charset=us-ascii
Content-Disposition: inline

Hello,
see the files.

--Ch94ZVU+H5SN39+C
Content-Type: application/pdf
Content-Disposition: attachment; filename="slides.pdf"
Content-Transfer-Encoding: base64

h4NgxxQ+nxu6Cjk8OgiwSBJNXk5O0REIVTN5BxeWTnsoYhY5ZELpcRkGfr33NmC4dFH5cIkI
wHOkQDgTnfVvxj/eKAS/NBgarXW37xeNGGtvKysSDssm9NEgi316xlKrtKPvg70dODQKpvpd
0bggs5/W+j9BE7OC6xwAVm06svj2ckNwejRi+p6wCnGnmWwygA1b5ms2ZDu6s7zmFX8J23RZ
HxAoRyDQB2BzRsWm4WcG+CIGuRICMm1gnYKwoUNjPjFoqc2G/r1W4Y+BIsxE4l6BrxbGr9lL
MqxgUjLIZSDOhmotn7gHpbbxyL5DkEnWmBHozxkR+CzyeF2fF9OCsYM8U4V1R+gvZ1/Y5rWv
p1+UnbidZ17K4Yk0VzOmPgjIx1Gd6CHmJClPLFCer2/khvJIsOLEzwwzMTtdXvAhCKCQCbSM
XotrvVMEPaQ4MzaYwh/Silhm/YB3RXkUfxGCFiHHzTIpvA5VOuJ/W4f66UQOYUQFNhIyQXgT
6wc27uWHhiEhsBFk3CsiF6bYL2NpXQ3jir9kvRbcwEJZZ8y7eEiGoY3e0k9GcnAU6GjApMV9
bTy3D1GZrtnMXIZNKDxvy4PY7eIqDjFMdU7m4UZ6oU9nGMbSz3l/tqSsvmKa+baGGVcjLByd
JXrhKn9p9QCO03Tcw4baDECwuDFSWfc5d1AKK/8baCULJDb3WhxZME+EYotvpPlRTpTIBc4H
qJkbc4a+tznrFS8yMzJsPST/WLcF/kswjPRK/8+zyy0HonjCM5OI0SLIeGNN7pZ6k094xU6/
Mj+Cd1+2H/xv2YmBoLC1iYoVN7lDGRN1zASuhoIcYfXFQP8xJBUBHOLC8iiLLLorzbkZZJzQ
vXH5B56ff0y/pNbdotxjttLHoH9U2fPaM/PhaIHdul5gFiLElX2Piq71BizBjp+cOKtZgA==

--Ch94ZVU+H5SN39+C--
