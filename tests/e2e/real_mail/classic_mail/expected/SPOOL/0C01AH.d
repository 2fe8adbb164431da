From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm06] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============2831217243682626250==

Hello,
the files are attached.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: temp.txt                                          
 
begin 644 temp~1.txt
M(VG7VWSF*S47J5>DAI<^+Z$J0K4.2AM[Z![D><XZQP1SX*)@G%N_&R#YM9.#
M=&`&G\&F0KB6D%@C`B7I7(#9LSFI9(JM[CY_P'`MTZ"\4R8"+\MV+=1^;#JA
*4M<3Q:Y'[:SN=@``
`
end
