From sender Tue Dec 22 10:00:00 2026 remote from mailhost
From: Alice Sender <alice@example.com>
Subject: [cm18] GMime test
To: user@example.org
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="=-WYMlCNVIwZ9sUof2P2ss"

--=-WYMlCNVIwZ9sUof2P2ss
Content-Type: text/plain; charset=us-ascii
Content-Transfer-Encoding: 7bit

Hello,
see the files.

--=-WYMlCNVIwZ9sUof2P2ss
Content-Type: application/pdf; name=inner.pdf
Content-Transfer-Encoding: base64
Content-Disposition: attachment; filename=inner.pdf

qdVfhzN1qiPTeqY5qOuV6OlWQYhznwVursaay9qv+0NPjFnTn1rSoN1SsdaVSOw1xv0znW2vrCur
MIrrEJLdjujRfn530o+xLBazSzgWshOYN+OB1osAAhY9u81o1lPAo62u5RzBP9RswMgs88cQPHIr
Qf0CQ4MTqkAGuR3mwFBO5bdHwzIe1Kt+DQ5afL/+cUIK9PYTXulO6XUEIo/IOBcoq71ce21trO6/
xf9UlruPrDyc6Z45AoYn+K8ecrVE6lKpTfUVfqtjVp/cVbPezqZ1MjohFvR3HcNF5Ez+xPBKRPZf
vj6ppcNtY7Xr+0rfr/v3eY5eFONfJZWPha49ExnWuZaCM7KPnGezcdNKpUwRaYX9NDtMBqK2eTPg
s3fdz2vI4b2LpYPk2On8RChSrlmTX1+HRHap2C3j6td/jWOpMYsj1E0FH+tfkYkHfISCGs3naZRh
0FFTBpb3eqhP+9AdbthNjq/cj8DuiP/7ImLGMUKgMI/C0bdF0ED8Fm86/fh2C8pPlUxwp3prIruN
H6e/MT7iYTltw8/SZGqrYPC53LnCC6Md+ThQU5YEdt8WQmWZ6JqNZ/EABmIsUQmKjuFeY5mPnwjO
ZJu78OPkv0292Dr0QHTVl2rn70VUeZReqJDcgu8DhP+O6S//eV8vkGvSBAI=

--=-WYMlCNVIwZ9sUof2P2ss--
